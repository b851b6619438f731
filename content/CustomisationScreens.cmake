# The customisation screens and their prices file, built into the program like the other content.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/content/data/customisation.json)
file(READ ${PROJECT_SOURCE_DIR}/content/data/customisation.json CUSTOMISATION_JSON)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/CustomisationData.cpp.in ${CMAKE_CURRENT_BINARY_DIR}/CustomisationData.cpp @ONLY)
target_sources(bl_content PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/CustomisationScreens.cpp ${CMAKE_CURRENT_SOURCE_DIR}/CustomisationPrices.cpp
                                  ${CMAKE_CURRENT_BINARY_DIR}/CustomisationData.cpp)
target_link_libraries(bl_content PUBLIC bl_customisation)
