// The plug-in's control classes, registered on the panel's control factory:
// the panes by their element names, and every other "child" element as a
// plain plug-in pane, each handed the plug-in's context.
#pragma once

#include "PaneContext.h"

class CJOVControlFactory;

void RegisterPaneClasses(CJOVControlFactory& factory, const plugin::PaneContext& context);
