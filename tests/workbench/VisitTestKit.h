#pragma once
// What the tests of the Customers page and the work part share: day counts of dates,
// and a Next-visit list put into its local file and read.

#include "fixtures/VisitFile.h"

#include <QDate>
#include <gtest/gtest.h>

namespace pelidor::test {

inline double Day(int y, int m, int d)
{
    return double(QDate(1899, 12, 30).daysTo(QDate(y, m, d)));
}

// The items in the local file, read.
inline void SetVisitItems(const QList<TVisitItem>& items)
{
    ASSERT_TRUE(WriteVisitFile(items));
    ReloadVisitItems();
    ASSERT_TRUE(VisitItemsReady());
}

}  // namespace pelidor::test
