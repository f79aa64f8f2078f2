import { Button, Card, CardBody, Chip, Divider, Input, Modal, ModalBody, ModalContent, ModalHeader, Select, SelectItem } from '@heroui/react';
import { useCallback, useReducer, useState } from 'react';
import { firstMessage } from '../../../frame/format';
import { ActionBar, DataPanel, EmptyCard, PageFocusStrip, PageShell, StatusLines, UserText, useOperations } from '../../../frame/kit';
import { AutoTranslate } from '../../../frame/autotranslate';
import type { PageProps } from '../../shared/pageProps';
import { IdLink } from '../IdLink';
import {
  CREATIVE_LIMIT,
  CREATIVE_TYPES,
  CREATIVES_SHOWN,
  creativeTypeLabel,
  MISSING_CREATIVE_ID,
  reviewChip,
  validateCreativeForm,
} from './model';
import type { Creative } from '../../../api';
import { creativesFocus } from './focus';

export type CreativesApi = Pick<PageProps['api'], 'listCreatives' | 'createCreative' | 'submitCreativeReview'>;

/** The creative library ("/creatives"): register a creative and submit it for review. */
export default function CreativesPage({ view, api }: { view: string; api: CreativesApi }) {
  const [creativeId, setCreativeId] = useState('');
  const [type, setType] = useState<string>(CREATIVE_TYPES[0].value);
  const [materialRef, setMaterialRef] = useState('');
  const [dialogOpen, setDialogOpen] = useState(false);
  const { run, status, error, setError } = useOperations();
  const [generation, reload] = useReducer((n: number) => n + 1, 0);

  const load = useCallback(() => api.listCreatives({ limit: CREATIVE_LIMIT }), [api]);

  const create = () => {
    const checked = validateCreativeForm({ type, materialRef });
    if (!checked.ok) return setError(firstMessage(checked.messages, '素材信息不完整'));
    void run(
      {
        progress: '正在保存',
        request: async () => {
          const created = await api.createCreative(checked.body);
          if (created?.id) setCreativeId(created.id);
          setMaterialRef('');
          setDialogOpen(false);
        },
        fallback: '创建素材失败',
      },
      reload,
    );
  };

  const submit = (id: string, fromDialog: boolean) => {
    if (id.trim() === '') return setError(MISSING_CREATIVE_ID);
    void run(
      {
        progress: '正在提交审核',
        request: async () => {
          await api.submitCreativeReview(id);
          if (fromDialog) setDialogOpen(false);
        },
        fallback: '提交素材审核失败',
        success: '已提交审核',
      },
      reload,
    );
  };

  const submitRow = (id: string) => {
    setCreativeId(id);
    submit(id, false);
  };

  const openWith = (id: string) => {
    setCreativeId(id);
    setDialogOpen(true);
  };

  return (
    <PageShell title="素材" eyebrow={view}>
      <DataPanel
        key={generation}
        title="素材库"
        summary="提交和查看广告素材审核状态。"
        prelude={<PageFocusStrip focus={creativesFocus} />}
        load={load}
        render={(creatives) => (
          <div className="flex flex-col gap-4">
            <ActionBar label="素材操作" align="start">
              <span className="mr-auto text-small font-medium text-default-600">素材操作</span>
              <Button size="sm" color="primary" onPress={() => setDialogOpen(true)}>
                打开素材表单
              </Button>
            </ActionBar>
            <Card shadow="none" className="border border-divider">
              <CardBody className="flex flex-col gap-3">
                <CreativeList rows={creatives} onOpen={openWith} onSubmit={submitRow} />
                <StatusLines status={status} error={error} />
              </CardBody>
            </Card>
          </div>
        )}
      />
      <Modal isOpen={dialogOpen} onOpenChange={setDialogOpen} placement="center" size="lg">
        <ModalContent>
          <ModalHeader>素材信息</ModalHeader>
          <ModalBody className="flex flex-col gap-3 pb-6">
            {/* the dialog is portalled out of the page's translated subtree */}
            <AutoTranslate>
              <Select
                size="sm"
                label="素材类型"
                selectedKeys={[type]}
                disallowEmptySelection
                onSelectionChange={(keys) => {
                  const next = [...keys][0];
                  if (typeof next === 'string') setType(next);
                }}
              >
                {CREATIVE_TYPES.map((t) => (
                  <SelectItem key={t.value} textValue={t.label}>
                    {t.label}{' '}
                    <span translate="no" className="text-tiny text-default-500">
                      {t.value}
                    </span>
                  </SelectItem>
                ))}
              </Select>
              <Input size="sm" label="素材地址或编号" value={materialRef} onValueChange={setMaterialRef} />
              <Button size="sm" color="primary" onPress={create}>
                创建素材
              </Button>
              <Divider />
              <Input size="sm" label="素材 ID" value={creativeId} onValueChange={setCreativeId} />
              <Button size="sm" variant="flat" onPress={() => submit(creativeId, true)}>
                提交审核
              </Button>
              {/* The dialog covers the page's lines, so they show here too. */}
              <StatusLines status={status} error={error} />
            </AutoTranslate>
          </ModalBody>
        </ModalContent>
      </Modal>
    </PageShell>
  );
}

function CreativeList({ rows, onOpen, onSubmit }: { rows: Creative[]; onOpen: (id: string) => void; onSubmit: (id: string) => void }) {
  if (rows.length === 0) return <EmptyCard label="暂无素材" />;
  return (
    <ul aria-label="素材" className="flex flex-col divide-y divide-divider rounded-medium border border-divider">
      {rows.slice(0, CREATIVES_SHOWN).map((row, index) => {
        const id = row.id ?? '';
        const chip = reviewChip(row.auditStatus);
        return (
          <li key={id || index} className="flex flex-wrap items-center gap-x-4 gap-y-1 px-3 py-2 text-small">
            <span className="flex flex-col">
              <IdLink id={id} label="打开素材" onPress={() => onOpen(id)} />
              <span className="text-tiny text-default-500">
                {creativeTypeLabel(row.type)}
                {row.advertiserName ? (
                  <>
                    {' · '}
                    <UserText value={row.advertiserName} />
                  </>
                ) : null}
              </span>
            </span>
            <UserText value={row.materialRef} className="min-w-0 flex-1 break-all" />
            <Chip size="sm" variant="flat" color={chip.color}>
              {chip.label}
            </Chip>
            <Button size="sm" variant="flat" isDisabled={!chip.submittable} aria-label={`提交审核 ${id}`} onPress={() => onSubmit(id)}>
              提交审核
            </Button>
          </li>
        );
      })}
    </ul>
  );
}
