#pragma once
// "Albums.dat": the album records of one disc, each behind a 64-bit length.
#include <string>

#include "model/album.h"

namespace pv {

constexpr int MinAlbumRecord = 28;

std::string AlbumListBytes(const std::vector<const TAlbum*>& albums);

// Reads the albums in file order. Each record is parsed within its own length, so damage
// inside one cannot shift the next; reading stops at a count, length or record that does not fit.
TAlbumList ParseAlbumList(std::string_view bytes);

// Whole file; empty when it is missing or holds no readable album.
TAlbumList LoadAlbumList(const std::string& path);

} // namespace pv
