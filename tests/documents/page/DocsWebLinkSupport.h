#pragma once
// A web link item of a collection, for the web-link tests.

#include "core/Profile.h"

namespace pelidor::test {

inline TDocRef WebItem(const QString& id, const QString& url, const QString& name = {})
{
    TDocRef ref;
    ref.WebId = id;
    ref.WebUrl = url;
    ref.WebName = name;
    return ref;
}

}  // namespace pelidor::test

using pelidor::test::WebItem;
