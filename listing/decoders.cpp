/*
 * Attribute names find no decoder here: each lookup gives nullptr.
 */
#include "listing/listing.h"

AttributeDecoder find_decoder(const char*) { return nullptr; }
