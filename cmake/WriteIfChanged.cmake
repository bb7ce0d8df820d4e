# vm_write_if_changed(<path> <text>): writes a generated file only when its text
# changes, so regenerating it rebuilds nothing that depends on it.
function(vm_write_if_changed path text)
  set(old "")
  if(EXISTS ${path})
    file(READ ${path} old)
  endif()
  if(NOT old STREQUAL "${text}")
    file(WRITE ${path} "${text}")
  endif()
endfunction()
