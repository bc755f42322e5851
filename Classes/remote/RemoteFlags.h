#pragma once
// Process-wide progress of the remote checks. Game thread only; both start false, are never
// reset and are never saved.

// The ad-configuration download has finished, successfully or not.
extern bool g_is_Ad_Configure_Checked;
// The ad-list download has finished, successfully or not, or the configuration switched ads off.
extern bool g_is_Ad_Checked;
