#pragma once
#include <QImage>

// The window's icon (data/brovant.png), compiled in as pixels: no image is decoded at start.
QImage WindowIconImage();
