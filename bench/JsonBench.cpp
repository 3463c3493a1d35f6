// Reading and writing a computer list of 20,000 records: the program's JSON document
// next to QJsonDocument on the same bytes. Each parse round ends with the document
// destroyed, on both sides. The two *Heap rounds report, as bytes_per_record, the heap
// that each document holds while it lives (glibc's count of the bytes in use).

#include "platform/Json.h"

#include <QJsonDocument>
#include "BenchMain.h"

#include <malloc.h>

using namespace pelidor;

static QByteArray ComputerList(int count)
{
    QByteArray out = "{\"computers\":[";
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ',';
        out += QStringLiteral(
                   R"({"id":%1,"name":"PC-%1","customer":"Müller & Söhne GmbH %2","os":"Windows 11 Pro 23H2",)"
                   R"("online":%3,"last_seen":"2026-03-14T09:26:53.000Z","ram_gb":15.86,"disk_free_gb":123.50,)"
                   R"("tags":["office","floor %4"],"remote":{"screenconnect":true,"splashtop":false},)"
                   R"("custom_fields":{"ScreenConnect GUID":"5f2c9e1a-%1","BitLocker Recovery Key":null},)"
                   R"("notes":{"tags":"","description":"Reception desk\nsecond line"}})")
                   .arg(i)
                   .arg(i % 300)
                   .arg(i % 3 ? QStringLiteral("true") : QStringLiteral("false"))
                   .arg(i % 7)
                   .toUtf8();
    }
    out += "]}";
    return out;
}

static const QByteArray& Sample()
{
    static const QByteArray bytes = ComputerList(bench::Sized(20000));
    return bytes;
}

static void ParseIntoDocument(benchmark::State& state)
{
    for (auto _ : state) {
        JsonValue v = JsonValue::Parse(Sample());
        benchmark::DoNotOptimize(v);
    }  // destroyed here, inside the timed round
    state.SetBytesProcessed(int64_t(state.iterations()) * Sample().size());
}
BENCHMARK(ParseIntoDocument)->Unit(benchmark::kMillisecond);

static void ParseWithQJsonDocument(benchmark::State& state)
{
    for (auto _ : state) {
        QJsonDocument d = QJsonDocument::fromJson(Sample());
        benchmark::DoNotOptimize(d);
    }  // destroyed here, inside the timed round
    state.SetBytesProcessed(int64_t(state.iterations()) * Sample().size());
}
BENCHMARK(ParseWithQJsonDocument)->Unit(benchmark::kMillisecond);

static void WriteCompact(benchmark::State& state)
{
    const JsonValue v = JsonValue::Parse(Sample());
    for (auto _ : state) {
        QByteArray out = v.ToCompact();
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(WriteCompact)->Unit(benchmark::kMillisecond);

static void WriteCompactWithQJsonDocument(benchmark::State& state)
{
    const QJsonDocument d = QJsonDocument::fromJson(Sample());
    for (auto _ : state) {
        QByteArray out = d.toJson(QJsonDocument::Compact);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(WriteCompactWithQJsonDocument)->Unit(benchmark::kMillisecond);

// The heap in use: the allocator's own blocks and the ones it maps for large requests.
static double HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
}

template <typename Read>
static void HeapPerRecord(benchmark::State& state, Read read)
{
    const QByteArray& sample = Sample();
    double bytes = 0;
    for (auto _ : state) {
        const double before = HeapInUse();
        auto document = read(sample);
        bytes = HeapInUse() - before;
        benchmark::DoNotOptimize(document);
    }
    state.counters["bytes_per_record"] = bytes / bench::Sized(20000);
}

static void DocumentHeap(benchmark::State& state)
{
    HeapPerRecord(state, [](const QByteArray& bytes) { return JsonValue::Parse(bytes); });
}
BENCHMARK(DocumentHeap)->Unit(benchmark::kMillisecond)->Iterations(3);

static void QJsonDocumentHeap(benchmark::State& state)
{
    HeapPerRecord(state, [](const QByteArray& bytes) { return QJsonDocument::fromJson(bytes); });
}
BENCHMARK(QJsonDocumentHeap)->Unit(benchmark::kMillisecond)->Iterations(3);

PELIDOR_BENCHMARK_MAIN()
