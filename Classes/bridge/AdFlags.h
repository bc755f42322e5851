#pragma once
// Process-wide ad state (game thread only; starts false, never reset, never saved).

// The ads switch: written by the remote ad list, read by the dispatch functions and the menu.
extern bool g_is_ad_enable;
