// An independent walk over MDX bytes that checks the framing other MDX
// readers rely on: chunk sizes that add up to the file, inclusive entry sizes
// that match their contents, the geoset sub-chunks in their order with counts
// that agree, and the chunks in the format's order.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Collects what one walk over an MDX byte string finds: Run steps from chunk to chunk, Chunk picks
// the check for a tag, and cursors measure entries against the sizes they declare. A failure adds
// a line to problems instead of throwing, so one file can report several. The other fields may be
// partly filled when the walk stops early.
struct MdxStructure {
  std::vector<std::string> problems;  // empty when the file is sound
  std::vector<std::string> chunks;    // tags in file order
  // Nodes are counted from BONE entries and pivots from the byte size of PIVT; Run compares them
  // after the last chunk.
  size_t nodes = 0, pivots = 0;
};

namespace mdxcheck {

class Walker {
 public:
  Walker(const std::string& b, MdxStructure& r) : bytes(b), out(r) {}

  void Run() {
    if (bytes.size() < 4 || bytes.compare(0, 4, "MDLX") != 0) return Fail("no MDLX magic");
    size_t pos = 4;
    static const char* kOrder[] = {"VERS", "MODL", "SEQS", "GLBS", "MTLS", "TEXS", "TXAN", "GEOS", "GEOA", "BONE",
                                   "LITE", "HELP", "ATCH", "PIVT", "PREM", "PRE2", "RIBB", "EVTS", "CAMS", "CLID"};
    int last = -1;
    while (pos < bytes.size()) {
      // A cut header or an overlong chunk ends the walk, because the start of the next chunk is
      // then unknown. Order problems further down are only recorded.
      if (pos + 8 > bytes.size()) return Fail("chunk header cut at " + std::to_string(pos));
      std::string tag = bytes.substr(pos, 4);
      uint32_t size = U32At(pos + 4);
      size_t body = pos + 8, end = body + size;
      if (end > bytes.size()) return Fail(tag + " runs past the end of the file");
      out.chunks.push_back(tag);
      int rank = -1;
      for (int i = 0; i < 20; ++i)
        if (tag == kOrder[i]) rank = i;
      if (rank < 0)
        Fail("unknown chunk " + tag);
      else if (rank <= last)
        Fail(tag + " out of the standard order");
      // Keeping the highest rank means one early chunk exposes those that follow it: after GEOS
      // (7), both SEQS (2) and MTLS (4) are reported. A repeated tag is reported too, since its
      // rank equals last. An unknown tag has rank -1 and leaves last alone.
      last = std::max(last, rank);
      Chunk(tag, body, end);
      pos = end;
    }
    if (out.pivots != out.nodes) Fail("pivot count differs from the node count");
  }

 private:
  const std::string& bytes;
  MdxStructure& out;

  void Fail(const std::string& s) { out.problems.push_back(s); }
  // Does no bounds check, so callers must first make sure that four bytes remain. The copy avoids
  // an unaligned read, as chunk data can start at any offset.
  uint32_t U32At(size_t p) const {
    uint32_t v;
    std::memcpy(&v, bytes.data() + p, 4);
    return v;
  }
  // Cursor over [p, end): reads fail softly by returning false.
  struct Cur {
    Walker& w;
    size_t p, end;
    // A failed read leaves p where it was, and p never passes end.
    bool Take(size_t n) {
      if (p + n > end) return false;
      p += n;
      return true;
    }
    bool U32(uint32_t& v) {
      if (p + 4 > end) return false;
      v = w.U32At(p);
      p += 4;
      return true;
    }
    // Moves on only when the tag matches, which lets callers try several tags in turn at the same
    // place.
    bool Tag(const char* want) {
      if (p + 4 > end || w.bytes.compare(p, 4, want) != 0) return false;
      p += 4;
      return true;
    }
    std::string Peek() const { return p + 4 <= end ? w.bytes.substr(p, 4) : ""; }
  };

  bool Track(Cur& c, size_t valueBytes) {
    uint32_t n, interp, gs;
    if (!c.U32(n) || !c.U32(interp) || !c.U32(gs)) return false;
    // A key is a 4-byte time and its value; interpolation types above 1 store two more values per
    // key. With 12-byte values that makes 16 bytes, or 4 + 12 + 24 = 40.
    size_t key = 4 + valueBytes + (interp > 1 ? 2 * valueBytes : 0);
    return c.Take(size_t(n) * key);
  }

  void Chunk(const std::string& tag, size_t body, size_t end) {
    size_t size = end - body;
    if (tag == "VERS" && size != 4) Fail("VERS size");
    if (tag == "MODL" && size != 372) Fail("MODL size");
    if (tag == "SEQS" && size % 132) Fail("SEQS size");
    if (tag == "GLBS" && size % 4) Fail("GLBS size");
    if (tag == "TEXS" && size % 268) Fail("TEXS size");
    if (tag == "PIVT") {
      if (size % 12) Fail("PIVT size");
      out.pivots = size / 12;
    }
    if (tag == "MTLS") Entries(tag, body, end, [&](Cur& c) { return Material(c); });
    if (tag == "GEOS") Entries(tag, body, end, [&](Cur& c) { return Geoset(c); });
    if (tag == "GEOA")
      Entries(tag, body, end, [&](Cur& c) {
        if (!c.Take(24)) return false;
        // Tracks may be absent or in either order, but an unknown tag fails the entry.
        while (c.p < c.end) {
          if (c.Tag("KGAO")) {
            if (!Track(c, 4)) return false;
          } else if (c.Tag("KGAC")) {
            if (!Track(c, 12)) return false;
          } else
            return false;
        }
        return true;
      });
    // Entries does not fit here: a bone's inclusive size covers its node only, and 8 more bytes
    // follow it.
    if (tag == "BONE") {
      Cur c{*this, body, end};
      while (c.p < end) {
        if (!Node(c) || !c.Take(8)) return Fail("BONE entry malformed");
        ++out.nodes;
      }
    }
  }

  // Entries that start with their inclusive size; each must be used up exactly.
  template <class F>
  void Entries(const std::string& tag, size_t body, size_t end, F entry) {
    size_t p = body;
    int n = 0;
    while (p < end) {
      if (p + 4 > end) return Fail(tag + " entry size cut");
      uint32_t incl = U32At(p);
      // A size below 4 could not even cover its own field, and a size of 0 would keep the loop in
      // place forever.
      if (incl < 4 || p + incl > end) return Fail(tag + " entry " + std::to_string(n) + " size out of the chunk");
      Cur c{*this, p + 4, p + incl};
      if (!entry(c) || c.p != c.end)
        return Fail(tag + " entry " + std::to_string(n) + " contents differ from its inclusive size");
      p += incl;
      ++n;
    }
  }

  bool Node(Cur& c) {
    size_t start = c.p;
    uint32_t incl;
    // 96 is the size field itself plus the 92 fixed bytes taken below; what remains up to the
    // inclusive size must be tracks.
    if (!c.U32(incl) || incl < 96 || start + incl > c.end) return false;
    Cur n{*this, c.p, start + incl};
    if (!n.Take(92)) return false;
    while (n.p < n.end) {
      if (n.Tag("KGTR") || n.Tag("KGSC")) {
        if (!Track(n, 12)) return false;
      } else if (n.Tag("KGRT")) {
        if (!Track(n, 16)) return false;
      } else
        return false;
    }
    // The caller's cursor moves only once the tracks have filled the node exactly.
    c.p = start + incl;
    return true;
  }

  bool Material(Cur& c) {
    uint32_t layers;
    if (!c.Take(8) || !c.Tag("LAYS") || !c.U32(layers)) return false;
    for (uint32_t i = 0; i < layers; ++i) {
      size_t start = c.p;
      uint32_t incl;
      // Layers carry no tag, only an inclusive size: 4 bytes for it and 24 fixed ones, then
      // optional tracks.
      if (!c.U32(incl) || incl < 28 || start + incl > c.end) return false;
      Cur l{*this, c.p, start + incl};
      if (!l.Take(24)) return false;
      while (l.p < l.end) {
        if (!(l.Tag("KMTA") || l.Tag("KMTF")) || !Track(l, 4)) return false;
      }
      c.p = start + incl;
    }
    return true;
  }

  // Steps over one tagged array and hands back its element count, leaving the cursor at the next
  // tag.
  bool Counted(Cur& c, const char* tag, size_t each, uint32_t& n) {
    return c.Tag(tag) && c.U32(n) && c.Take(size_t(n) * each);
  }

  bool Geoset(Cur& c) {
    uint32_t vrtx, nrms, ptyp, pcnt, pvtx, gndx, mtgc, mats, extents, sets, uvbs;
    size_t pcntAt, pvtxAt, gndxAt, mtgcAt;
    if (!Counted(c, "VRTX", 12, vrtx) || !Counted(c, "NRMS", 12, nrms) || !Counted(c, "PTYP", 4, ptyp)) return false;
    // Skips the tag and the count, so this is the offset of the first element. It must be noted
    // before Counted moves the cursor, and is read only after Counted has proved the array fits.
    pcntAt = c.p + 8;
    if (!Counted(c, "PCNT", 4, pcnt)) return false;
    pvtxAt = c.p + 8;
    if (!Counted(c, "PVTX", 2, pvtx)) return false;
    gndxAt = c.p + 8;
    if (!Counted(c, "GNDX", 1, gndx)) return false;
    mtgcAt = c.p + 8;
    if (!Counted(c, "MTGC", 4, mtgc) || !Counted(c, "MATS", 4, mats)) return false;
    if (!c.Take(40) || !c.U32(extents) || !c.Take(size_t(extents) * 28)) return false;
    if (!c.Tag("UVAS") || !c.U32(sets) || sets < 1) return false;
    // Each texture coordinate set needs one pair per vertex.
    for (uint32_t s = 0; s < sets; ++s)
      if (!Counted(c, "UVBS", 8, uvbs) || uvbs != vrtx) return false;
    bool ok = nrms == vrtx && gndx == vrtx && pvtx % 3 == 0 && ptyp == pcnt;
    // Sums in 64 bits, so huge 32-bit counts cannot wrap round to a matching total. Primitive
    // counts of 6 and 3, for example, need exactly 9 entries in PVTX.
    uint64_t indices = 0, groups = 0;
    for (uint32_t i = 0; i < pcnt; ++i) indices += U32At(pcntAt + 4 * i);
    for (uint32_t i = 0; i < mtgc; ++i) groups += U32At(mtgcAt + 4 * i);
    ok = ok && indices == pvtx && groups == mats;
    for (uint32_t i = 0; i < pvtx && ok; ++i) {
      uint16_t v;
      std::memcpy(&v, bytes.data() + pvtxAt + 2 * i, 2);
      ok = v < vrtx;
    }
    // The cast matters where char is signed: group 200 would otherwise turn negative and compare
    // as a huge unsigned number.
    for (uint32_t i = 0; i < gndx && ok; ++i) ok = uint8_t(bytes[gndxAt + i]) < mtgc;
    return ok;
  }
};

}  // namespace mdxcheck

// Walker keeps only references to bytes and r, which is enough because it is gone before this
// returns.
inline MdxStructure CheckMdxStructure(const std::string& bytes) {
  MdxStructure r;
  mdxcheck::Walker(bytes, r).Run();
  return r;
}
