#pragma once
// A point in pixel coordinates: x grows to the right, y downwards.

#include <Osk_Model/Export.h>

namespace Osk_Model {

class OSK_MODEL_API WVPoint {
public:
    WVPoint();
    WVPoint(int x, int y);

    int x;
    int y;

    // x for index 0, y for any other index.
    int operator[](int i) const { return i == 0 ? x : y; }
    int getAt(int i) const { return i == 0 ? x : y; }
    void setAt(int i, int v);

    // Lexicographic: x first, then y.
    bool operator<(const WVPoint& other) const;
    bool operator>(const WVPoint& other) const;
    bool operator==(const WVPoint& other) const { return x == other.x && y == other.y; }
    bool operator!=(const WVPoint& other) const { return !(*this == other); }

    WVPoint& operator+=(const WVPoint& other);
    WVPoint& operator-=(const WVPoint& other);
    WVPoint& operator+=(int v);  // to both coordinates
    WVPoint& operator-=(int v);
    WVPoint& operator*=(int v);
    WVPoint& operator/=(int v);  // truncates toward zero

    WVPoint operator+(const WVPoint& other) const;
    WVPoint operator-(const WVPoint& other) const;
    WVPoint operator*(int v) const;
};

}  // namespace Osk_Model
