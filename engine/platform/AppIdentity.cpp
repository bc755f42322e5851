/*
 * Keeps the single process-wide identity in a function-local static, built on first use.
 */
#include "engine/platform/AppIdentity.h"

namespace eng {

namespace {
AppIdentity& identity() {
    static AppIdentity value;
    return value;
}
}  // namespace

void setAppIdentity(const AppIdentity& value) { identity() = value; }
const AppIdentity& appIdentity() { return identity(); }

}  // namespace eng
