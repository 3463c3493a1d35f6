#pragma once
// Test support: a volume provider that answers a list the test sets, and a builder of its
// entries, so that tests plug disks in and out without touching the machine's mounts.

#include "core/DocPlaces.h"

#include <QList>
#include <QString>
#include <mutex>

namespace pelidor::test {

// Set() may be called while the page's workers read the table.
class FakeVolumes : public IVolumeProvider {
public:
    QList<TVolumeEntry> Volumes() const override
    {
        std::lock_guard lock(Lock);
        return List;
    }
    void Set(QList<TVolumeEntry> list)
    {
        std::lock_guard lock(Lock);
        List = std::move(list);
    }
    mutable std::mutex Lock;
    QList<TVolumeEntry> List;
};

inline TVolumeEntry Volume(const QString& root, TDriveType type, const QString& label, const QString& serial,
                           bool system = false)
{
    TVolumeEntry v;
    v.Root = root;
    v.Type = type;
    v.Label = label;
    v.Serial = serial;
    v.System = system;
    return v;
}

}  // namespace pelidor::test
