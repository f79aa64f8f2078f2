import { Accordion, AccordionItem, Button, Card, CardBody, Chip, Progress, Tab, Tabs } from '@heroui/react';
import { ShieldCheck } from 'lucide-react';
import { toneChipColor, toneHealthScore } from '../../../../frame/format';
import type { ConfidenceItem, Opportunity } from '../cockpitModel';

export interface OpportunitiesPanelProps {
  opportunities: readonly Opportunity[];
  confidence: readonly ConfidenceItem[];
}

/** What to do next beside how far the numbers can be trusted. */
export function OpportunitiesPanel({ opportunities, confidence }: OpportunitiesPanelProps) {
  return (
    <div className="grid grid-cols-1 gap-4 lg:grid-cols-2">
      <Card data-dashboard-section="opportunities" radius="sm" shadow="sm" className="border border-divider">
        <CardBody className="flex flex-col gap-3 p-4">
          <h3 className="text-small font-semibold text-foreground">Opportunities and risks</h3>
          <Tabs aria-label="Opportunity lens" variant="underlined" size="sm">
            <Tab key="opportunities" title="Opportunities">
              <div className="flex flex-col gap-3">
                {opportunities.map((item) => (
                  <div key={item.label} className="flex flex-col items-start gap-2 rounded-small border border-divider p-3">
                    <span className="text-small font-medium text-foreground">{item.label}</span>
                    <span className="text-tiny text-default-500">{item.detail}</span>
                    <Button size="sm" variant="flat" color="primary">
                      {item.action}
                    </Button>
                  </div>
                ))}
              </div>
            </Tab>
            <Tab key="risk" title="Risk">
              <p className="text-small text-default-600">Review warnings from the decision rail before settlement close.</p>
            </Tab>
          </Tabs>
        </CardBody>
      </Card>
      <Card data-dashboard-section="confidence" radius="sm" shadow="sm" className="border border-divider">
        <CardBody className="flex flex-col gap-3 p-4">
          <div className="flex items-center gap-2">
            <ShieldCheck size={18} aria-hidden className="text-primary" />
            <h3 className="text-small font-semibold text-foreground">Data confidence</h3>
          </div>
          <Accordion variant="bordered" selectionMode="multiple" defaultExpandedKeys={confidence.map((item) => item.label)}>
            {confidence.map((item) => (
              <AccordionItem
                key={item.label}
                aria-label={item.label}
                title={
                  <span className="flex items-center justify-between gap-2">
                    <span className="text-small">{item.label}</span>
                    <Chip size="sm" variant="flat" color={toneChipColor(item.tone)}>
                      {item.value}
                    </Chip>
                  </span>
                }
              >
                <Progress
                  aria-label={`${item.label} confidence`}
                  size="sm"
                  color={toneChipColor(item.tone)}
                  value={toneHealthScore(item.tone)}
                  className="pb-2"
                />
              </AccordionItem>
            ))}
          </Accordion>
        </CardBody>
      </Card>
    </div>
  );
}
