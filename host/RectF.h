#pragma once
// A rectangle in document units: (X, Y) is the top-left corner, Y grows upwards, so the
// rectangle covers Y - Height .. Y.

struct RectF {
    double X = 0.0;
    double Y = 0.0;
    double Width = 0.0;
    double Height = 0.0;
};
