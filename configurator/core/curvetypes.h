#pragma once

#include <QMetaType>
#include <QVector>
#include <cstdint>

// One point of the duty-to-speed curve as the user entered it.
struct CurvePoint
{
    // What the table accepts, a preset may hold and a device record may carry.
    static constexpr std::int32_t kMaxDuty = 100;
    static constexpr std::int32_t kMaxSpeed = 100000;

    std::int32_t duty = 0;  // percent of PWM duty
    std::int32_t speed = 0; // rpm

    bool isInRange() const
    {
        return duty >= 0 && duty <= kMaxDuty && speed >= 0 && speed <= kMaxSpeed;
    }
};

// The cubic of one curve record, in the duty measured from the record's point:
// speed = c0 + c1*t + c2*t^2 + c3*t^3.
struct SplineCoefficients
{
    double c0 = 0.0;
    double c1 = 0.0;
    double c2 = 0.0;
    double c3 = 0.0;
};

inline bool operator==(const CurvePoint &a, const CurvePoint &b)
{
    return a.duty == b.duty && a.speed == b.speed;
}
inline bool operator!=(const CurvePoint &a, const CurvePoint &b)
{
    return !(a == b);
}

Q_DECLARE_METATYPE(CurvePoint)
Q_DECLARE_TYPEINFO(CurvePoint, Q_PRIMITIVE_TYPE);
Q_DECLARE_TYPEINFO(SplineCoefficients, Q_PRIMITIVE_TYPE);
