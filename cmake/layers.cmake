# The layers, written once: each folder's list names the folders its files may include and its
# library may link (besides itself). cmake/check_layers.cmake checks every include against it and
# badgewright_library (CMakeLists.txt) every link. Tests may also include tests/.
set(allowed_platform/os "")
set(allowed_platform/unicode platform/os)
set(allowed_platform/codecs platform/os)
set(allowed_platform/graphics platform/codecs platform/unicode platform/os)
set(allowed_icns platform/codecs platform/os)
set(allowed_ico platform/codecs platform/os)
set(allowed_svg platform/codecs platform/os)
set(allowed_android platform/codecs platform/os)
set(allowed_catalog platform/codecs platform/os)
set(allowed_input icns ico svg catalog platform/graphics platform/codecs platform/unicode platform/os)
set(allowed_render platform/graphics platform/codecs platform/unicode platform/os)
set(allowed_iconset icns platform/codecs platform/unicode platform/os)
set(allowed_iconutil icns platform/codecs platform/unicode platform/os)
set(allowed_cli input render iconset iconutil icns ico svg android catalog platform/graphics
    platform/codecs platform/unicode platform/os)
# From the bottom up.
set(layered_folders platform/os platform/unicode platform/codecs platform/graphics icns ico svg
    android catalog input render iconset iconutil cli)

# The folder of a library of ours: badgewright_<name>, the platform's under platform/.
function(badgewright_folder_of library out)
  string(REGEX REPLACE "^badgewright_" "" name "${library}")
  if(name MATCHES "^(os|unicode|codecs|graphics)$")
    set(name "platform/${name}")
  endif()
  set(${out} "${name}" PARENT_SCOPE)
endfunction()
