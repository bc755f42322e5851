/*
 * Storage for the flags that keep finished downloads from being repeated.
 */
#include "remote/RemoteFlags.h"

bool g_is_Ad_Configure_Checked = false;
bool g_is_Ad_Checked = false;
