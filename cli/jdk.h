// Which JDK's runtime image krelx reads a class name from (`krelx
// java.lang.String`), found as javap users expect:
// 1. `--jdk DIR`: DIR/lib/modules (or DIR itself when it is a file, an image
//    named directly). Nothing else is tried: the user said which.
// 2. else $JAVA_HOME/lib/modules, when JAVA_HOME is set and not empty:
//    that JDK and no other (a class it lacks is not found; an image it
//    lacks is said so);
// 3. else the first `java` on PATH, its symbolic links followed to the
//    real program (/usr/bin/java -> /etc/alternatives/java ->
//    /usr/lib/jvm/X/bin/java): the JDK is the folder above its bin, and its
//    image lib/modules, when that exists. Only the first `java` counts, the
//    one a shell would run.
#pragma once

#include <string>
#include <vector>

// What the search reads from the system, gathered first so that the search
// itself can be given any environment.
struct JdkSearch {
    const char* jdk_option = nullptr;  // --jdk DIR
    bool has_java_home = false;
    std::string java_home;
    bool has_path = false;
    std::string path;           // PATH
    char separator = ':';       // between PATH's folders
    std::string java = "java";  // the program's file name
};

// The search as this process's environment and system set it.
JdkSearch jdk_search(const char* jdk_option);

// The JDK chosen, and how.
struct JdkChoice {
    std::string image;           // its runtime image; "" when no JDK is found
    std::string folder;          // the JDK's folder, as a message shows it
    const char* from = nullptr;  // "--jdk", "JAVA_HOME", "PATH"; nullptr: none found
};
JdkChoice choose_jdk(const JdkSearch& search);

// The runtime image to read, as a list of at most one; empty when no JDK is
// found. With --jdk or JAVA_HOME, exactly its image, whether it exists or
// not (reading it then reports what is wrong).
std::vector<std::string> runtime_images(const JdkSearch& search);
