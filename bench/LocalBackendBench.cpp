// The local back end's computer list from a stored RMM download of 10,000 assets:
// unprotect, parse, remote flags, online state, notes, and the answer text.

#include "core/Basics.h"
#include "platform/DateTime.h"
#include "sources/LocalBackend.h"
#include "sources/MainHooks.h"
#include "sources/SyncroCache.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include "BenchMain.h"

using namespace pelidor;

namespace {

// Builds the download as one JSON object: an array of count computers, then the customer total and
// the last sync. Values follow from the row number, so two runs differ only in the times. Rows
// start at 1, so ids run from 1000001 to 1000000 + count; the notes saved in the benchmark rely on
// that numbering.
JsonValue GeneratedDownload(int count)
{
    // Read once, so the ages of all rows are measured from the same instant and stay recent
    // whenever the bench runs.
    const QDateTime now = QDateTime::currentDateTime();
    JsonValue computers = JsonValue::Array();
    for (int i = 1; i <= count; ++i) {
        JsonValue r = JsonValue::Object();
        // Writes into the current row through a reference, so it is made anew for each row and
        // must not be used after the row is moved into the array.
        auto text = [&](const char* name, const QString& value) { r.Add(QString::fromLatin1(name), JsonValue::String(value)); };
        r.Add(QStringLiteral("id"), JsonValue::Number(qint64(1000000 + i)));
        r.Add(QStringLiteral("syncro_id"), JsonValue::Number(qint64(1000000 + i)));
        text("name", QStringLiteral("PC-%1").arg(i, 5, 10, QLatin1Char('0')));
        text("hostname", QStringLiteral("pc-%1.kunde%2.local").arg(i).arg(i % 250));
        // The remainder gives customers 0 to 249, so 10,000 rows put 40 computers on each. The
        // total of 250 written after the loop has to match this divisor.
        r.Add(QStringLiteral("customer_id"), JsonValue::Number(qint64(i % 250)));
        text("customer", QStringLiteral("Kunde Ærø %1 AS").arg(i % 250));
        text("location", QStringLiteral("(No location)"));
        text("purpose_code", QString());
        text("purpose", QStringLiteral("(No purpose yet)"));
        r.Add(QStringLiteral("purpose_overridden"), JsonValue::Bool(false));
        text("os", QStringLiteral("Windows 11 Pro"));
        text("serial", QStringLiteral("SN%1").arg(i));
        // The last two octets are the row number's high and low byte in hex: row 10000 is 39 * 256
        // + 16 and ends in 27:10. Addresses repeat after 65,536 rows.
        text("macs", QStringLiteral("00:11:22:33:%1:%2").arg(i / 256 % 256, 2, 16, QLatin1Char('0')).arg(i % 256, 2, 16, QLatin1Char('0')));
        text("asset_type", QStringLiteral("Syncro Device"));
        // Ages wrap around, so last_seen stays under two hours back and heartbeat under one: row
        // 5000 gets 5000 s and 1400 s.
        text("last_seen", IsoUtcText(now.addSecs(-(i % 7200))));
        text("heartbeat", IsoUtcText(now.addSecs(-(i % 3600))));
        text("last_user", QStringLiteral("KUNDE\\bruker%1").arg(i));
        text("manufacturer", QStringLiteral("LENOVO"));
        text("model", QStringLiteral("ThinkPad T14 Gen 4"));
        text("cpu", QStringLiteral("13th Gen Intel(R) Core(TM) i7-1365U"));
        r.Add(QStringLiteral("ram_bytes"), JsonValue::Number(qint64(17179869184LL)));
        r.Add(QStringLiteral("disk_total_bytes"), JsonValue::Number(qint64(512110190592LL)));
        r.Add(QStringLiteral("disk_free_bytes"), JsonValue::Number(qint64(201326592000LL + i)));
        // Every third row is offline, 3,333 of 10,000.
        r.Add(QStringLiteral("online"), JsonValue::Bool(i % 3 != 0));
        text("online_from", QStringLiteral("syncro"));
        r.Add(QStringLiteral("deleted_in_syncro"), JsonValue::Bool(false));
        r.Add(QStringLiteral("tags"), JsonValue::Array());
        text("description", QString());
        JsonValue fields = JsonValue::Object();
        // Odd rows carry a value and even rows an empty one, so the list mixes both cases.
        fields.Add(QStringLiteral("ScreenConnect GUID"), JsonValue::String(i % 2 ? QStringLiteral("9b1d6c2e-%1").arg(i) : QString()));
        fields.Add(QStringLiteral("RustDesk ID"), JsonValue::String(QString::number(100000000 + i)));
        fields.Add(QStringLiteral("Warranty"), JsonValue::String(QStringLiteral("2027-06-30")));
        r.Add(QStringLiteral("fields"), std::move(fields));
        r.Add(QStringLiteral("bitlocker_field"), JsonValue::Bool(false));
        text("bitlocker_state", QStringLiteral("key"));
        computers.Append(std::move(r));
    }
    JsonValue download = JsonValue::Object();
    download.Add(QStringLiteral("computers"), std::move(computers));
    download.Add(QStringLiteral("customers"), JsonValue::Number(qint64(250)));
    // Fixed text: its computers_seen does not follow count.
    download.Add(QStringLiteral("last_sync"), JsonValue::Parse(QByteArray(
        R"({"status":"ok","started_at":"2026-03-14T08:00:00.000Z","finished_at":"2026-03-14T08:04:00.000Z","computers_seen":10000,"error":""})")));
    return download;
}

void BM_AnswerLocallyRmmList(benchmark::State& state)
{
    QTemporaryDir root;
    // Set before anything is saved, so that paths taken from these variables lead into the
    // temporary folder and not the user's own. The folder is removed when the function returns.
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
        const QString folder = root.path() + QLatin1Char('/') + QString::fromLatin1(name);
        QDir().mkpath(folder);
        qputenv(name, QFile::encodeName(folder));
    }
    SetSyncroFirstLoadPending(false);
    SaveSyncroCache(GeneratedDownload(int(state.range(0))));
    // Notes go to every seventh computer, ids 1000007 to 1003500, so the list needs at least 3,500
    // rows for each note to meet its computer. Both %1 marks in the body take the same number.
    for (int i = 1; i <= 500; ++i)
        SaveNotesLocally(QStringLiteral("/api/v1/computers/%1/notes").arg(1000000 + i * 7),
                         QStringLiteral(R"({"tags":["kunde","t%1"],"description":"Notat %1"})").arg(i), true);

    qint64 bytes = 0;
    for (auto _ : state) {
        const QString answer = AnswerLocally(QStringLiteral("/api/v1/computers"), QString(), true);
        bytes += answer.size();
        benchmark::DoNotOptimize(answer);
    }
    state.SetBytesProcessed(bytes);
    // Counts computers rather than answers, so the reported rate is computers per second.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AnswerLocallyRmmList)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

PELIDOR_BENCHMARK_MAIN()
