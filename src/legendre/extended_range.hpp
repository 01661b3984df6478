// The extended-range routines as the programs call them: the operations of
// extended_arithmetic.hpp, each failure reported through the message handler
// (XERROR, level 1), which with its fixed settings ends the run.
#pragma once

#include <cstdint>

#include "legendre/extended_arithmetic.hpp"

namespace legendre {

// set_up_extended_range(); an improper parameter is reported as errors 1 to 6.
void XDSET(std::int32_t IRAD, std::int32_t NRADPL, double DZERO, std::int32_t NBITS);

// adjust(); the exponent overflow is reported as error 1.
void XDADJ(double& X, std::int32_t& IX);

// add(); a non-finite input, or an overflow of the sum, is reported as the
// exponent overflow.
void XDSUM(double X, std::int32_t IX, double Y, std::int32_t IY, double& Z, std::int32_t& IZ);

// fold(); a non-finite X is reported as the exponent overflow.
void XDFOLD(double& X, std::int32_t& IX);

}  // namespace legendre
