// What the speed test reads from outside: the service's "Server-Timing" and "cf-ray"
// headers and the hello of a local peer. Any input is read without an error; a duration is
// a finite number of at least 0; a location holds no "-" and is trimmed upper case; a hello
// is taken only with its magic, and its seconds never exceed 30.

#include "apps/speed/SpeedRules.h"
#include "fuzz/FuzzSupport.h"

#include <cmath>
#include <cstring>

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> parts = fuzz::SplitInput(data, size, 3);
    const QString timing = QString::fromLatin1(parts[0]);
    const double ms = ServerTimingDuration(timing);
    fuzz::Require(std::isfinite(ms) && ms >= 0, "a server time is a finite number of at least 0", timing);

    const QString ray = QString::fromLatin1(parts[1]);
    const QString where = RayLocation(ray);
    fuzz::Require(!where.contains(QLatin1Char('-')), "a location holds no hyphen", ray);
    fuzz::Require(where == where.trimmed().toUpper(), "a location is trimmed and upper case", ray);
    fuzz::Require(ray.contains(QLatin1Char('-')) || where.isEmpty(), "a value without a hyphen has no location", ray);

    char mode = 0;
    int seconds = -1;
    const QByteArray& hello = parts[2];
    if (ReadHello(hello, mode, seconds)) {
        fuzz::Require(hello.size() == kHelloSize && std::memcmp(hello.constData(), kHelloMagic, 8) == 0,
                      "a hello is taken only with its magic", QString::fromLatin1(hello.toHex()));
        fuzz::Require(seconds >= 0 && seconds <= 30, "a hello's seconds are 0 to 30", QString::number(seconds));
    }
    return 0;
}
