/** Scales the audio by "Level" and makes a new array in every block: a
    script that allocates on its thread while the host renders. */
string name = "Allocating";
string description = "A new array every block";

array<string> inputParametersNames = {"Level"};
array<double> inputParameters(1);
array<double> inputParametersMin = {0};
array<double> inputParametersMax = {1};
array<double> inputParametersDefault = {1};

void processBlock(BlockData& data)
{
    array<double> gains(data.samplesToProcess);
    const double begin = data.beginParamValues[0];
    const double step = (data.endParamValues[0] - begin) / data.samplesToProcess;
    for (uint i = 0; i < data.samplesToProcess; i++)
        gains[i] = begin + step * i;
    for (uint channel = 0; channel < audioInputsCount; channel++)
        for (uint i = 0; i < data.samplesToProcess; i++)
            data.samples[channel][i] *= gains[i];
}
