import { Badge, Card, CardBody, Chip, Popover, PopoverContent, PopoverTrigger, Progress } from '@heroui/react';
import { Activity } from 'lucide-react';
import { AutoTranslate } from '../../../../frame/autotranslate';
import { toneChipColor } from '../../../../frame/format';
import { rateProgress, stageSentence, type CockpitModel } from '../cockpitModel';

/** The stages from requests to cash (or budget to conversion), each with its rate and exceptions. */
export function FlowTrack({ flow }: { flow: CockpitModel['flow'] }) {
  const last = flow.stages.length - 1;
  return (
    <Card data-dashboard-section="flow" data-dashboard-visual="flow-track" radius="sm" shadow="sm" className="border border-divider">
      <CardBody className="flex flex-col gap-4 p-4">
        <div className="flex items-center gap-2">
          <Activity size={18} aria-hidden className="text-primary" />
          <h3 className="text-small font-semibold text-foreground">{flow.title}</h3>
          <Chip size="sm" color="primary" variant="flat">
            requests to cash
          </Chip>
        </div>
        <div data-dashboard-visual="yield-ladder" className="grid grid-cols-1 gap-4 md:grid-cols-2 xl:grid-cols-5">
          {flow.stages.map((stage, index) => {
            const color = toneChipColor(stage.tone);
            return (
              <Popover key={stage.label} placement="top" showArrow>
                <PopoverTrigger>
                  <button
                    type="button"
                    className="relative flex flex-col gap-2 rounded-small border border-divider bg-content1 p-3 text-left outline-none transition-colors hover:bg-default-50 focus-visible:ring-2 focus-visible:ring-primary"
                  >
                    {index < last ? (
                      <span aria-hidden className="absolute -right-4 top-1/2 hidden h-px w-4 bg-default-300 lg:block" />
                    ) : null}
                    <div className="flex items-center justify-between gap-2">
                      <Badge content={stage.exceptions} color={stage.exceptions > 0 ? 'warning' : 'success'} size="sm">
                        <span className="flex h-7 w-7 items-center justify-center rounded-small bg-default-100 text-default-600">
                          <Activity size={14} aria-hidden />
                        </span>
                      </Badge>
                      <Chip size="sm" variant="flat" color={color} classNames={{ content: 'font-mono' }}>
                        {stage.rate}
                      </Chip>
                    </div>
                    <span className="text-small text-default-600">{stage.label}</span>
                    <span className="truncate font-mono text-large font-semibold tabular-nums text-foreground">{stage.value}</span>
                    <Progress
                      aria-label={`${stage.label} conversion`}
                      size="sm"
                      color={color}
                      value={rateProgress(stage.rate, stage.tone)}
                    />
                  </button>
                </PopoverTrigger>
                <PopoverContent>
                  {/* portalled out of the page's translated subtree */}
                  <AutoTranslate>
                    <div className="flex max-w-64 flex-col gap-1 px-1 py-2">
                      <span className="text-small font-semibold">{stage.label}</span>
                      <span className="text-tiny text-default-600">{stageSentence(stage)}</span>
                    </div>
                  </AutoTranslate>
                </PopoverContent>
              </Popover>
            );
          })}
        </div>
      </CardBody>
    </Card>
  );
}
