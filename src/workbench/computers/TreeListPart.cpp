#include "workbench/computers/TreeListPart.h"

#include "app/MainFormParts.h"
#include "computers/SortKeys.h"

namespace pelidor {

const QString kTreeListPart = QStringLiteral("computer tree");

std::shared_ptr<const TListPart> MakeTreeListPart(const JsonValue* computers, const TListSortKeys& keys)
{
    auto part = std::make_shared<TTreeListPart>();
    for (int view = 0; view < 2; ++view) {
        auto order = std::make_shared<TTreeOrder>();
        order->Build(computers, keys, view);
        part->Orders[view] = std::move(order);
    }
    return part;
}

void InstallTreeListPart(TMainFormParts& parts)
{
    parts.ListParts[kTreeListPart] = [](TPageWindow&) -> TListPartWork { return MakeTreeListPart; };
}

}  // namespace pelidor
