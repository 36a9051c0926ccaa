/*
 * Converts the table included from kvbuildcomponents.inc into a new list on each call, keeping its
 * order; each row must give its strings in the order of Row's fields.
 */
#include "app/dialogs/buildcomponents.h"

namespace {

struct Row
{
    const char *name;
    const char *version;
    const char *licence;
    const char *rights;
};

const Row Rows[] = {
#include "kvbuildcomponents.inc"
};

} // namespace

QList<BuildComponent> buildComponents()
{
    QList<BuildComponent> components;
    for (const Row &row : Rows) {
        components.append({QString::fromUtf8(row.name), QString::fromUtf8(row.version), QString::fromUtf8(row.licence),
                           QString::fromUtf8(row.rights)});
    }
    return components;
}
