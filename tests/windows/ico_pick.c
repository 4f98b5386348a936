/* What Windows makes of an icon file: the entry it picks for each size and colour depth, and how
   it draws that entry. Built with MinGW and run under Wine by tests/ico_windows_test.cpp.

   Usage: ico_pick OUT_DIR ICON...
   For the n-th ICON (from 0) it prints, for each size and depth, the entry picked from the
   file's directory as a program's icon group (LookupIconIdFromDirectoryEx, which reads the
   directory lines), and the one LoadImage takes from the file (which reads each entry's own
   header) as the entries that draw as it does at that size (more than one where entries draw
   alike, as a palette entry may beside a 32-bit one):
     pick <n> directory <size> colour|mono <entry index from 0, or -1 for none>
     pick <n> file <size> colour|mono <entry indices, comma-separated, or -1 for none>
   then, for each entry picked, draws it at its own size with DrawIconEx over a black and over a
   white background into a 32-bit DIB section, writes both pictures (top-down BGRA rows, the
   black one first) to OUT_DIR/<n>-<entry>.bgra, and prints
     drawn <n> <entry> <width> <height>
   Exits 1 with a message on standard error when an icon cannot be read or drawn. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

static const int kSizes[] = {16, 20, 24, 32, 40, 48, 64, 96, 128, 256};
/* LookupIconIdFromDirectoryEx reads no other depth than these: the display's, or 1 bit. Wine's
   display cannot be put at 4 or 8 bits (ChangeDisplaySettings refuses the mode). */
static const struct {
  UINT flag;
  const char* name;
} kDepths[] = {{LR_DEFAULTCOLOR, "colour"}, {LR_MONOCHROME, "mono"}};

static unsigned le16(const BYTE* p) { return p[0] | p[1] << 8; }
static unsigned long le32(const BYTE* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | (unsigned long)p[3] << 24;
}

static BYTE* readFile(const char* path, long* size) {
  FILE* f = fopen(path, "rb");
  if (!f) return NULL;
  BYTE* data = NULL;
  if (fseek(f, 0, SEEK_END) == 0 && (*size = ftell(f)) > 0 && fseek(f, 0, SEEK_SET) == 0 &&
      (data = malloc(*size)) && fread(data, 1, *size, f) != (size_t)*size) {
    free(data);
    data = NULL;
  }
  fclose(f);
  return data;
}

/* Draws the icon over a background of one colour into out, w x h pixels. */
static int drawOver(HICON icon, int w, int h, DWORD background, DWORD* out) {
  BITMAPINFO info = {0};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h; /* top-down */
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = NULL;
  HDC dc = CreateCompatibleDC(NULL);
  HBITMAP dib = dc ? CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, NULL, 0) : NULL;
  if (!dib) {
    if (dc) DeleteDC(dc);
    return 0;
  }
  HGDIOBJ old = SelectObject(dc, dib);
  for (int i = 0; i < w * h; ++i) ((DWORD*)bits)[i] = background;
  const BOOL drawn = DrawIconEx(dc, 0, 0, icon, w, h, 0, NULL, DI_NORMAL);
  GdiFlush();
  if (drawn) memcpy(out, bits, (size_t)w * h * 4);
  SelectObject(dc, old);
  DeleteObject(dib);
  DeleteDC(dc);
  return drawn;
}

/* The icon drawn at w x h over black, then over white; NULL when it does not draw. */
static DWORD* drawnAt(HICON icon, int w, int h) {
  DWORD* pixels = malloc((size_t)w * h * 8);
  if (pixels && drawOver(icon, w, h, 0xFF000000, pixels) &&
      drawOver(icon, w, h, 0xFFFFFFFF, pixels + (size_t)w * h))
    return pixels;
  free(pixels);
  return NULL;
}

/* Marks in picked, and prints, the entries that draw at this size and depth as the icon
   LoadImage takes from the file does. */
static void printLoaded(const char* path, const BYTE* file, unsigned count, int size, UINT flag,
                        int* picked) {
  HICON loaded = LoadImageA(NULL, path, IMAGE_ICON, size, size, LR_LOADFROMFILE | flag);
  DWORD* want = loaded ? drawnAt(loaded, size, size) : NULL;
  if (loaded) DestroyIcon(loaded);
  int found = 0;
  for (unsigned i = 0; want && i < count && i < 256; ++i) {
    const BYTE* line = file + 6 + 16 * i;
    HICON icon = CreateIconFromResourceEx((BYTE*)file + le32(line + 12), le32(line + 8), TRUE,
                                          0x00030000, size, size, flag);
    DWORD* got = icon ? drawnAt(icon, size, size) : NULL;
    if (got && memcmp(got, want, (size_t)size * size * 8) == 0) {
      printf(found++ ? ",%u" : "%u", i);
      picked[i] = 1;
    }
    free(got);
    if (icon) DestroyIcon(icon);
  }
  if (!found) printf("-1");
  printf("\n");
  free(want);
}

/* The entry as Windows loads it from a resource, drawn over black and white into path. */
static int drawEntry(const BYTE* data, unsigned long size, const char* path, int* w, int* h) {
  HICON icon = CreateIconFromResourceEx((BYTE*)data, size, TRUE, 0x00030000, 0, 0, 0);
  if (!icon) return 0;
  ICONINFO parts = {0};
  BITMAP bm;
  int ok = GetIconInfo(icon, &parts) &&
           GetObjectA(parts.hbmColor ? parts.hbmColor : parts.hbmMask, sizeof bm, &bm);
  if (ok) {
    *w = bm.bmWidth;
    /* A monochrome icon keeps its mask and picture in one bitmap of twice the height. */
    *h = parts.hbmColor ? bm.bmHeight : bm.bmHeight / 2;
    DWORD* pixels = drawnAt(icon, *w, *h);
    FILE* out = pixels ? fopen(path, "wb") : NULL;
    ok = out && fwrite(pixels, 8, (size_t)*w * *h, out) == (size_t)*w * *h;
    if (out && fclose(out) != 0) ok = 0;
    free(pixels);
  }
  if (parts.hbmColor) DeleteObject(parts.hbmColor);
  if (parts.hbmMask) DeleteObject(parts.hbmMask);
  DestroyIcon(icon);
  return ok;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: ico_pick OUT_DIR ICON...\n");
    return 2;
  }
  for (int n = 0; n + 2 < argc; ++n) {
    const char* path = argv[n + 2];
    long size = 0;
    BYTE* file = readFile(path, &size);
    if (!file || size < 6 || le16(file + 2) != 1 || size < 6 + 16 * (long)le16(file + 4)) {
      fprintf(stderr, "%s: not an icon file\n", path);
      return 1;
    }
    /* A resource's directory, as a program's icon group holds it: the file's lines with an ID
       (the index from 1) in place of the offset. */
    const unsigned count = le16(file + 4);
    BYTE* dir = malloc(6 + 14 * count);
    memcpy(dir, file, 6);
    for (unsigned i = 0; i < count; ++i) {
      memcpy(dir + 6 + 14 * i, file + 6 + 16 * i, 12);
      dir[6 + 14 * i + 12] = (BYTE)(i + 1);
      dir[6 + 14 * i + 13] = (BYTE)((i + 1) >> 8);
    }
    for (unsigned i = 0; i < count; ++i) {
      const BYTE* line = file + 6 + 16 * i;
      const unsigned long bytes = le32(line + 8), offset = le32(line + 12);
      if (offset > (unsigned long)size || bytes > (unsigned long)size - offset) {
        fprintf(stderr, "%s: entry %u lies outside the file\n", path, i);
        return 1;
      }
    }
    int picked[256] = {0};
    for (size_t s = 0; s < sizeof kSizes / sizeof *kSizes; ++s)
      for (size_t d = 0; d < sizeof kDepths / sizeof *kDepths; ++d) {
        const int id =
            LookupIconIdFromDirectoryEx(dir, TRUE, kSizes[s], kSizes[s], kDepths[d].flag) - 1;
        printf("pick %d directory %d %s %d\n", n, kSizes[s], kDepths[d].name, id);
        if (id >= 0 && id < (int)count && id < 256) picked[id] = 1;
        printf("pick %d file %d %s ", n, kSizes[s], kDepths[d].name);
        printLoaded(path, file, count, kSizes[s], kDepths[d].flag, picked);
      }
    for (unsigned i = 0; i < count && i < 256; ++i) {
      if (!picked[i]) continue;
      const BYTE* line = file + 6 + 16 * i;
      const unsigned long bytes = le32(line + 8), offset = le32(line + 12);
      char out[MAX_PATH];
      snprintf(out, sizeof out, "%s/%d-%u.bgra", argv[1], n, i);
      int w = 0, h = 0;
      if (!drawEntry(file + offset, bytes, out, &w, &h)) {
        fprintf(stderr, "%s: entry %u does not draw\n", path, i);
        return 1;
      }
      printf("drawn %d %u %d %d\n", n, i, w, h);
    }
    free(dir);
    free(file);
  }
  return fflush(stdout) == 0 ? 0 : 1;
}
