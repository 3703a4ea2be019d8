/*
 * Defines the out-of-line destructor of the path translator interface.
 */
#include "RPathTranslator.h"

namespace RClientLib {

RPathTranslator::~RPathTranslator() = default;

} // namespace RClientLib
