// Icons of the result page by image name: the shipped picture (see appearanceImage), dark or light
// by the application palette, else a standard icon of the style that fits the kind of image.
#pragma once

#include <QIcon>
#include <QImage>
#include <string>

QIcon ResultIcon(const std::string& imageName);
QImage ResultIconImage(const std::string& imageName, int edge);
