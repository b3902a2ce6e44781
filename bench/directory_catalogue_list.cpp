/*
 * Lists "." on construction, so any change of directory must come first.
 */
#include "directory_catalogue_list.h"

#include "catalogue_files.h"

namespace sorvelin::bench {

DirectoryCatalogueList::DirectoryCatalogueList()
    : names_(listCatalogueFiles(".", asciiFoldedKey)) {}

}  // namespace sorvelin::bench
