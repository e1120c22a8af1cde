/** The validation run's script: input parameters of every kind (continuous,
    enumerated, switch, stepped with a unit), an input string, output values
    and texts, MIDI input echoed to the output, the audio scaled by "Level",
    a latency that follows "Mode" and a tail that follows "Trim". */
string name = "Validation";
string description = "Every kind of value, MIDI through";

array<string> inputParametersNames = {"Level", "Mode", "Switch", "Trim"};
array<double> inputParameters(4);
array<double> inputParametersMin = {0, 0, 0, -12};
array<double> inputParametersMax = {1, 2, 1, 12};
array<double> inputParametersDefault = {1, 0, 0, 0};
array<string> inputParametersEnums = {"", "one;two;three", "off;on", ""};
array<int> inputParametersSteps = {0, 3, 2, 25};
array<string> inputParametersUnits = {"", "", "", "dB"};
array<string> inputParametersFormats = {".3", "", "", ".1"};
array<string> inputStrings(1);
array<string> inputStringsNames = {"Label"};
array<double> outputParameters(2);
array<string> outputParametersNames = {"Peak", "Events"};
array<double> outputParametersMin = {0, 0};
array<double> outputParametersMax = {1, 10000};
array<string> outputStrings(1);
array<string> outputStringsNames = {"Mode Seen"};

void processBlock(BlockData& data)
{
    const double begin = data.beginParamValues[0];
    const double step = (data.endParamValues[0] - begin) / data.samplesToProcess;
    double peak = 0;
    for (uint channel = 0; channel < audioInputsCount; channel++)
    {
        for (uint i = 0; i < data.samplesToProcess; i++)
        {
            data.samples[channel][i] *= begin + step * i;
            if (abs(data.samples[channel][i]) > peak)
                peak = abs(data.samples[channel][i]);
        }
    }
    for (uint i = 0; i < data.inputMidiEvents.length; i++)
        data.outputMidiEvents.push(data.inputMidiEvents[i]);
    outputParameters[0] = peak > 1 ? 1.0 : peak;
    outputParameters[1] = data.inputMidiEvents.length;
}

void computeOutputData()
{
    outputStrings[0] = "mode " + inputParameters[1];
}

int getLatency()
{
    return int(inputParameters[1]) * 16;
}

int getTailSize()
{
    return int(inputParameters[3]) * 100;
}
