// The engine's own controls as a factory, and the factory windows use unless
// they are given another.
#pragma once

#include "JOVControlFactory.h"

namespace skinui {

// static, button, child (pane), edit, combobox, STATICGIF, LISTVIEW and
// PROGRESS. Fixed: register additions on DefaultControlFactory() or on a
// factory of your own.
const CJOVControlFactory& BuiltinControls();

// The process's (or plug-in's) factory: empty, falling back to the built-in
// types. Frames and dialogs start with it; an application registers its own
// types here before it creates its windows.
CJOVControlFactory& DefaultControlFactory();

}  // namespace skinui
