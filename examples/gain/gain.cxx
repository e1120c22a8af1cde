/** Gain: scales every channel by one parameter, from silence (0) to unity (1). */
string name = "Gain";
string description = "Scales every channel by the gain";
string author = "Orrin examples";

array<string> inputParametersNames = {"Gain"};
array<double> inputParameters(1);
array<double> inputParametersMin = {0};
array<double> inputParametersMax = {1};
array<double> inputParametersDefault = {1};

void processBlock(BlockData& data)
{
    // The gain glides from its value at the block's start to the one at its
    // end, so that moving it does not click.
    const double begin = data.beginParamValues[0];
    const double step = (data.endParamValues[0] - begin) / data.samplesToProcess;
    for (uint channel = 0; channel < audioInputsCount; channel++)
    {
        for (uint i = 0; i < data.samplesToProcess; i++)
            data.samples[channel][i] *= begin + step * i;
    }
}
