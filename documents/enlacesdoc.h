#pragma once
// Wires the browser window to the selection, mail and help routines (its EnlacesDocumentos).
// main.cpp calls it once; tests of the browser window may call it too.

namespace bv::documentos {
void instalarEnlaces();
} // namespace bv::documentos
