#pragma once
// The busy window's clip: pages moving from one file to another, drawn
// here and encoded as a looping GIF of 34 frames of 100 ms, 272 x 60 pixels.

#include <QByteArray>

namespace dbmaint::ReorganizeClip {

QByteArray Bytes();

}  // namespace dbmaint::ReorganizeClip
