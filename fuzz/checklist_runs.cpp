// Checklist-run answers of the server: any JSON gives runs without an error, every time
// read is a plain day count, and a run as the profile keeps it is written and read back
// the same.

#include "checklists/server/ChecklistRuns.h"
#include "core/ProfileText.h"
#include "fuzz/FuzzSupport.h"

#include <cmath>

using namespace pelidor;
using namespace pelidor::ProfileJson;

PELIDOR_FUZZ_SETUP()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    JsonValue answer;
    if (!fuzz::OwnErrorsOnly([&] { answer = JsonValue::Parse(fuzz::Bytes(data, size)); }))
        return 0;

    QList<TCompRun> runs;
    QList<TCheckRun> completions;
    try {
        runs = CompRunsFromServer(answer);
        if (answer.IsObject() && answer.Find(u"id"))
            runs.append(CompRunFromServer(answer));
        if (const JsonValue* array = answer.IsObject() ? answer.Find(u"runs") : nullptr; array && array->IsArray())
            for (int i = 0; i < array->Count(); ++i)
                if (array->At(i).IsObject())
                    completions.append(CheckRunFromServer(array->At(i)));
    } catch (const std::exception& e) {
        fuzz::Require(false, "any answer gives runs", QString::fromUtf8(e.what()));
    }

    const DateScope dates;
    for (const TCompRun& run : runs) {
        fuzz::Require(std::isfinite(run.StartedAt) && std::isfinite(run.CompletedAt), "a run time is a finite day count");
        // The profile keeps only steps with an id (a step without one cannot be ticked).
        TCompRun kept = run;
        kept.Steps.removeIf([](const TRunStep& step) { return step.StepId.isEmpty(); });
        const QByteArray once = CompRunToJson(kept).ToCompact();
        const QByteArray twice = CompRunToJson(CompRunFromJson(JsonValue::Parse(CompRunToJson(run).ToCompact()))).ToCompact();
        fuzz::Require(once == twice, "a run is written and read back the same, less its steps without an id",
                      QString::fromUtf8(once));
    }
    for (const TCheckRun& run : completions) {
        fuzz::Require(std::isfinite(run.At), "a completion time is a finite day count");
        const QByteArray once = CheckRunToJson(run).ToCompact();
        const QByteArray twice = CheckRunToJson(CheckRunFromJson(JsonValue::Parse(once))).ToCompact();
        fuzz::Require(once == twice, "a completion is written and read back the same", QString::fromUtf8(once));
    }
    return 0;
}
