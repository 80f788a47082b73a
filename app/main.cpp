// realbits: shows how a REAL(4), REAL(8) or REAL(16) value is stored.
#include "dialogue/dialogue_driver.h"
#include "textio/os/system.h"
#include "textio/record_writer.h"
#include "textio/result_file.h"
#include "textio/value_reader.h"

int main() {
    using namespace realbits;
    os::installStopHandlers();
    os::System& system = os::hostSystem();
    textio::ResultFile resultFile(system);
    textio::RecordWriter writer(system, resultFile);
    textio::ValueReader reader(system, resultFile);
    dialogue::DialogueDriver(writer, reader).run();
    resultFile.endRun();
}
