// A message box shown before the UI kit is set up (the second start's notice).
#pragma once

#include "ui/shell/app/kit_setup.h"

// Shows the text with the caption and an OK button; returns when it was dismissed.
void ShowPreSetupMessage(const wchar_t* text, const wchar_t* caption,
                         KitSetupOptions::Display display);
