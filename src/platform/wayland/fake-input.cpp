// The client side of KWin's fake input protocol, as wayland-scanner writes
// it, compiled as C++: the header first, so that the interface it declares
// keeps external linkage. The definition's visibility attribute then comes
// after that declaration, which GCC notes and ignores; the hidden visibility
// does not matter in a program.
// clang-format off
#include "fake-input-client-protocol.h"
#pragma GCC diagnostic ignored "-Wattributes"
#include "fake-input-protocol.c"
