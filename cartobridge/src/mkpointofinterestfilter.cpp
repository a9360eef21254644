/*
 * Anchors the filter interface's virtual destructor in one source file.
 */
#include "cartobridge/src/mkpointofinterestfilter.h"

namespace cartobridge {

MKPointOfInterestFilter::~MKPointOfInterestFilter() = default;

} // namespace cartobridge
