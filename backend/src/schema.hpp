#pragma once
#include "store.hpp"

namespace lumora {
// Creates every table when missing; answers true when the database was empty.
bool ensure_schema(Db& db);
}
