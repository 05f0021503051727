# SPDX-License-Identifier: GPL-3.0-or-later
# Warnings are set per target and fixed, not silenced.
function(kestrova_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                           -Wno-sign-conversion)
endfunction()
