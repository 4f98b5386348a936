# Sets BADGEWRIGHT_FONT and BADGEWRIGHT_FONT_INDEX, unless given, to the Inter Extra Bold face
# found in the usual places: Debian's fonts-inter, or on macOS the font-inter cask (a static
# Inter-ExtraBold.otf, or the face of that name in the cask's Inter.ttc, found with fc-scan).
set(BADGEWRIGHT_FONT_INDEX 0 CACHE STRING "The face's index in a font collection (.ttc)")
if(BADGEWRIGHT_FONT)
  return()
endif()
set(font_dirs /usr/share/fonts/opentype/inter "$ENV{HOME}/Library/Fonts" /Library/Fonts
    /opt/homebrew/share/fonts /usr/local/share/fonts)
find_file(inter_static Inter-ExtraBold.otf PATHS ${font_dirs} NO_DEFAULT_PATH NO_CACHE)
if(inter_static)
  set(BADGEWRIGHT_FONT "${inter_static}" CACHE FILEPATH "The heavy face built into the binary")
  return()
endif()
find_file(inter_collection Inter.ttc PATHS ${font_dirs} NO_DEFAULT_PATH NO_CACHE)
find_program(FC_SCAN fc-scan)
if(inter_collection AND FC_SCAN)
  execute_process(COMMAND "${FC_SCAN}" --format "%{index}|%{fullname}\n" "${inter_collection}"
                  OUTPUT_VARIABLE faces OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REPLACE "\n" ";" faces "${faces}")
  foreach(face IN LISTS faces)
    # One of the face's full names (a comma-separated list) is exactly "Inter Extra Bold".
    if(face MATCHES "^([0-9]+)\\|(.*,)?Inter Extra ?Bold(,.*)?$")
      set(BADGEWRIGHT_FONT "${inter_collection}" CACHE FILEPATH "The heavy face built into the binary")
      set(BADGEWRIGHT_FONT_INDEX "${CMAKE_MATCH_1}" CACHE STRING
          "The face's index in a font collection (.ttc)" FORCE)
      return()
    endif()
  endforeach()
endif()
message(FATAL_ERROR "No Inter Extra Bold face found (install fonts-inter, or on macOS the "
                    "font-inter cask); or name a heavy face with -DBADGEWRIGHT_FONT=<file> "
                    "(and -DBADGEWRIGHT_FONT_INDEX=<n> for a face in a collection)")
