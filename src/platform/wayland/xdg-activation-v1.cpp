// The client side of the xdg-activation protocol, as wayland-scanner writes
// it, compiled as C++: the header first, so that the interface it declares
// keeps external linkage. The definition's visibility attribute then comes
// after that declaration, which GCC notes and ignores; the hidden visibility
// does not matter in a program.
// clang-format off
#include "xdg-activation-v1-client-protocol.h"
#pragma GCC diagnostic ignored "-Wattributes"
#include "xdg-activation-v1-protocol.c"
