// What a person measured and asks to date: a direction with its alpha95, an
// intensity with its error, a stated model uncertainty and the probability
// the intervals hold; each with the rule every face applies to it.
#pragma once

namespace arven {

inline constexpr double DEFAULT_LEVEL = 0.95;  // probability held by the intervals

// A measured direction: declination and inclination (degrees, inclination
// positive down) and its alpha95 (degrees).
struct Measurement {
    double dec = 0.0;
    double inc = 0.0;
    double a95 = 0.0;
};

// Throws arven::Error unless dec is finite, -90 < inc < 90 and 0 < a95 < 180.
void check_measurement(const Measurement& m);

// A measured intensity and its one-sigma error, microtesla.
struct IntensityMeasurement {
    double f = 0.0;
    double f_error = 0.0;
};

// The range of intensities a dating takes, microtesla: no archaeomagnetic
// intensity comes near the ceiling, and no laboratory measures an intensity to
// better than the floor of its error.  The bounds also keep the normalised
// differences (f - F(t)) / sigma far inside double precision, so that the
// densities never overflow or underflow into NaN.
inline constexpr double INTENSITY_CEILING = 1000.0;
inline constexpr double INTENSITY_ERROR_FLOOR = 0.01;

// Throws arven::Error unless 0 < f <= INTENSITY_CEILING and
// INTENSITY_ERROR_FLOOR <= f_error (finite).
void check_intensity(const IntensityMeasurement& m);

// Smallest alpha95 (degrees) of a direction dated against a global model.
// Those models publish no uncertainty, so the measurement's error alone may
// set the widths of the densities; a narrower alpha95 is no measurement, and
// the normalised differences would overflow.  (The regional model adds its
// own errors, so it takes any alpha95 check_measurement takes.)
inline constexpr double GLOBAL_A95_FLOOR = 0.01;

// Throws arven::Error as check_measurement does, and unless
// a95 >= GLOBAL_A95_FLOOR.
void check_global_measurement(const Measurement& m);

// A stated one-sigma model uncertainty: declination and inclination in
// degrees, intensity in microtesla; all zero means none.
struct ModelSigma {
    double dec = 0.0;
    double inc = 0.0;
    double f = 0.0;
    bool stated() const { return dec != 0.0 || inc != 0.0 || f != 0.0; }
};

// Throws arven::Error unless each sigma is finite and not negative.
void check_model_sigma(const ModelSigma& sigma);

// Throws arven::Error unless 0 < level < 1 (the probability of the intervals).
void check_level(double level);

}  // namespace arven
