/*
 * Builds the exception that carries an error number as text and value.
 */
#include "platform/imaging/imaging_errors.h"

#include <string>

namespace imaging {

ImagingError::ImagingError(int number)
    : std::runtime_error("imaging error " + std::to_string(number)), number_(number) {}

}  // namespace imaging
