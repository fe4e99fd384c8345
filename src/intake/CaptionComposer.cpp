#include "intake/CaptionComposer.h"
