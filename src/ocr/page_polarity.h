#pragma once

#include <QImage>

// grey (Format_Grayscale8) with its light-on-dark parts (a title bar, a dark
// panel, a whole dark page) turned dark on light, the rest as it was:
// Tesseract reads dark text on a light ground only, and finds no lines at all
// in a dark region of a light page.
QImage dark_on_light(const QImage &grey);
