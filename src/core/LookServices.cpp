/*
 * Keeps the process-wide accent colour, tint strength and icon font name behind getters and
 * setters. The two numbers are separate relaxed atomics, so a reader may see a new colour with the
 * old tint. The font name is a string, so a mutex guards it and callers receive a copy.
 */
#include "core/LookServices.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace pelidor {

namespace {

constexpr TArgb ClassicAccent = 0xFF2563EBu;
constexpr int ClassicTintAlpha = 64;

std::atomic<TArgb> GAccent{ClassicAccent};
std::atomic<int> GTintAlpha{ClassicTintAlpha};

// Created on first use, so it also works during static initialization.
std::mutex& FontLock()
{
    static std::mutex lock;
    return lock;
}

QString& FontName()
{
    static QString name;
    return name;
}

}  // namespace

TArgb ThemeAccentColor()
{
    return GAccent.load(std::memory_order_relaxed);
}

int ThemeTintAlpha()
{
    return GTintAlpha.load(std::memory_order_relaxed);
}

QString IconFontName()
{
    std::lock_guard<std::mutex> guard(FontLock());
    return FontName();
}

void SetThemeAccentColor(TArgb color)
{
    GAccent.store(color, std::memory_order_relaxed);
}

void SetThemeTintAlpha(int alpha)
{
    // Out-of-range values are clamped: -5 is stored as 0, 300 as 255.
    GTintAlpha.store(std::clamp(alpha, 0, 255), std::memory_order_relaxed);
}

void SetIconFontName(const QString& family)
{
    std::lock_guard<std::mutex> guard(FontLock());
    FontName() = family;
}

namespace testing {
void ResetLookServices()
{
    SetThemeAccentColor(ClassicAccent);
    SetThemeTintAlpha(ClassicTintAlpha);
    SetIconFontName(QString());
}
}  // namespace testing

}  // namespace pelidor
