// The test binary has no shell: its resource tables are empty, and the tests
// register the templates they use with platform::qt::RegisterTemplate.
#include "platform/pmres.h"

const DlgTemplate* FindDialogTemplate(ULONG) { return nullptr; }
const MenuTemplate* FindMenuTemplate(ULONG) { return nullptr; }
const BitmapResource* FindBitmapResource(ULONG) { return nullptr; }
