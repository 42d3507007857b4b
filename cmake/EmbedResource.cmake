# Writes OUTPUT: a C++ source registering the bytes of INPUT as the form resource NAME.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
string(REGEX REPLACE "(([^,]*,){16})" "\\1\n  " bytes "${bytes}")
file(WRITE ${OUTPUT} "// Generated from ${INPUT}; edit that file instead.\n"
     "#include \"vcl/FormRes.h\"\n\nnamespace {\n"
     "const char Text[] = {\n  ${bytes}'\\0'};\n"
     "const vcl::TFormResourceRegistrar Registrar(\"${NAME}\", Text, ${size});\n"
     "}  // namespace\n")
